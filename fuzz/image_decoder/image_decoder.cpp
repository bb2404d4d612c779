// Downloaded pictures as they arrive from the network, decoded with the limits the download
// facility uses. A decoded picture must be exactly what its size says, scaled to fit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/net/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const wf::net::HttpLimits http;
    const wf::net::ImageLimits limits{http.maxImageWidth, http.maxImageHeight};
    wf::net::Image image;
    std::string error;
    if (!wf::net::decodeImage(data, size, limits, image, error)) return 0;
    if (image.width <= 0 || image.height <= 0 || image.width > limits.fitWidth ||
        image.height > limits.fitHeight ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
        std::fprintf(stderr, "image_decoder: decoded %dx%d with %zu bytes of pixels\n", image.width,
                     image.height, image.pixels.size());
        std::abort();
    }
    return 0;
}
