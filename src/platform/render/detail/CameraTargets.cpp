#include "platform/render/detail/CameraTargets.h"

#include <epoxy/gl.h>

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/detail/Live.h"
#include "platform/render/detail/SceneRenderer.h"

namespace wf::render::detail {

void CameraTargets::deleteBuffers(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t.fbo = t.depth = 0;
}

CameraTargets::Target& CameraTargets::targetFor(const std::shared_ptr<Texture>& texture,
                                                uint32_t glTexture) {
    const int w = texture->width(), h = texture->height();
    Target* t = nullptr;
    for (Target& c : targets_)
        if (c.texture.lock() == texture) t = &c;
    if (!t) t = &targets_.emplace_back();
    if ((t->fbo || t->refused) && t->glTexture == glTexture && t->width == w && t->height == h)
        return *t;
    // New, resized, or the texture was made again (a new context): build the buffer anew.
    deleteBuffers(*t);
    *t = Target{texture, glTexture, 0, 0, w, h};
    glGenFramebuffers(1, &t->fbo);
    glGenRenderbuffers(1, &t->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              t->depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // A colour attachment the driver refused leaves a depth-only buffer that still reads as
    // complete: ask what is attached too.
    GLint colour = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &colour);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const bool attached = static_cast<uint32_t>(colour) == glTexture;
    if (status != GL_FRAMEBUFFER_COMPLETE || !attached) {
        // Drawing into it would only raise GL errors every frame, and a buffer name of 0 would
        // draw the preview over the screen: keep the refusal and draw nothing.
        char why[160];
        std::snprintf(why, sizeof why,
                      "render: a camera's %dx%d target texture cannot be drawn into (status "
                      "0x%04x%s); that camera draws nothing",
                      w, h, static_cast<unsigned>(status), attached ? "" : ", not attached");
        log::error(why);
        deleteBuffers(*t);
        t->refused = true;
    }
    return *t;
}

void CameraTargets::draw(SceneRenderer& scene) {
    for (size_t i = 0; i < targets_.size();) {
        if (targets_[i].texture.expired()) {
            deleteBuffers(targets_[i]);
            targets_.erase(targets_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    bool any = false;
    for (const Camera* cam : liveCameras().items) {
        const std::shared_ptr<Texture>& tex = cam->targetTexture;
        if (!tex) continue;
        const auto name = static_cast<uint32_t>(tex->nativeHandle());
        if (name == 0) continue;
        Target& t = targetFor(tex, name);
        if (t.refused) continue;
        FrameStats scratch;  // the screen view's counts stay its own
        scene.drawAll(t.fbo, t.width, t.height, scratch, cam);
        glBindTexture(GL_TEXTURE_2D, name);
        if (tex->smooth()) glGenerateMipmap(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        any = true;
    }
    if (any) glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void CameraTargets::release() {
    for (Target& t : targets_) deleteBuffers(t);
    targets_.clear();
}

}  // namespace wf::render::detail
