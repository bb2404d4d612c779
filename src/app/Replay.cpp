#include "app/Replay.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "ads/AdManager.h"
#include "game/data/PrefKeys.h"
#include "game/flow/C_GameManager.h"
#include "game/vehicle/C_CarController.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/data/Json.h"
#include "platform/data/LocalFile.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/render/Overlay.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "presentation/ReplayCamera.h"
#include "retention/TickStamp.h"

namespace wf::app {
namespace {

namespace fs = std::filesystem;
using Frame = input::InputSystem::Frame;
using input::Key;
using input::kKeyCount;
using input::ObjectPress;
constexpr int kFormat = 2;
// A recording's frames are read line by line; a store copy is read whole.
constexpr files::Kind kStoreCopy{"store copy", size_t{64} << 20};
constexpr const char* kSaveButton = "SaveReplay";
// Beside the store, the data folder's files the rules read at start: the store's write-ahead log
// (a session after a crash finds its last writes there) and the stored consent answer. A
// recording keeps each as FILE.<name>; only these names are ever written from one.
constexpr const char* kStartFiles[] = {"prefs.sqlite3-wal", "consent.json"};

uint64_t fnv(std::string_view bytes, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex16(uint64_t v) {
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
}

// Numbers as exact hexadecimal, so a replayed frame has the recorded bits.
std::string exact(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%a", v);
    return b;
}

double parseExact(const data::Json* j) {
    return j && j->isString() ? std::strtod(j->text().c_str(), nullptr) : 0.0;
}

// ---- frames -------------------------------------------------------------------------------------

// A latched frame in a few dozen bytes: the log keeps one per change of input.
struct Packed {
    unsigned char pointer = 0;  // held, pressed, released, pressed last
    float x = 0, y = 0;
    std::bitset<kKeyCount> keys, pressed, released;
    float axis[4] = {0, 0, 0, 0};
    bool operator==(const Packed&) const = default;
};

Packed pack(const Frame& f) {
    Packed p;
    p.pointer = static_cast<unsigned char>(f.pointerHeld | f.pointerPressed << 1 |
                                           f.pointerReleased << 2 | f.pointerPressedLast << 3);
    p.x = f.pointerPos.x;
    p.y = f.pointerPos.y;
    for (int i = 1; i < kKeyCount; ++i) {
        p.keys[i] = f.keys[i];
        p.pressed[i] = f.keyPressed[i];
        p.released[i] = f.keyReleased[i];
    }
    p.axis[0] = f.axis[0];
    p.axis[1] = f.axis[1];
    p.axis[2] = f.axisRaw[0];
    p.axis[3] = f.axisRaw[1];
    return p;
}

Frame unpack(const Packed& p) {
    Frame f;
    f.pointerHeld = p.pointer & 1;
    f.pointerPressed = p.pointer & 2;
    f.pointerReleased = p.pointer & 4;
    f.pointerPressedLast = p.pointer & 8;
    f.pointerPos = {p.x, p.y};
    for (int i = 1; i < kKeyCount; ++i) {
        f.keys[i] = p.keys[i];
        f.keyPressed[i] = p.pressed[i];
        f.keyReleased[i] = p.released[i];
    }
    f.axis[0] = p.axis[0];
    f.axis[1] = p.axis[1];
    f.axisRaw[0] = p.axis[2];
    f.axisRaw[1] = p.axis[3];
    return f;
}

data::Json keyList(const std::bitset<kKeyCount>& keys) {
    data::Json a = data::Json::array();
    for (int i = 1; i < kKeyCount; ++i)
        if (keys[i]) a.push(i);
    return a;
}

void readKeyList(const data::Json* a, std::bitset<kKeyCount>& keys) {
    keys.reset();
    if (!a || !a->isArray()) return;
    for (const data::Json& k : a->items())
        if (k.isNumber() && k.number() >= 1 && k.number() < kKeyCount)
            keys[static_cast<size_t>(k.number())] = true;
}

data::Json encode(const Packed& p) {
    std::string flags;
    for (int bit = 0; bit < 4; ++bit)
        if (p.pointer & (1 << bit)) flags += "HPRL"[bit];
    data::Json j = data::Json::object();
    j.set("p", flags)
        .set("x", exact(p.x))
        .set("y", exact(p.y))
        .set("k", keyList(p.keys))
        .set("kp", keyList(p.pressed))
        .set("kr", keyList(p.released))
        .set("a", data::Json(std::vector<std::string>{exact(p.axis[0]), exact(p.axis[1]),
                                                      exact(p.axis[2]), exact(p.axis[3])}));
    return j;
}

Packed decode(const data::Json& j) {
    Packed p;
    const std::string flags = j.find("p") && j.find("p")->isString() ? j.find("p")->text() : "";
    for (int bit = 0; bit < 4; ++bit)
        if (flags.find("HPRL"[bit]) != std::string::npos) p.pointer |= 1 << bit;
    // A damaged file may say anything: positions stay finite, axes within -1..1.
    auto finite = [](double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; };
    p.x = finite(parseExact(j.find("x")));
    p.y = finite(parseExact(j.find("y")));
    readKeyList(j.find("k"), p.keys);
    readKeyList(j.find("kp"), p.pressed);
    readKeyList(j.find("kr"), p.released);
    if (const data::Json* a = j.find("a"); a && a->isArray() && a->items().size() == 4)
        for (int i = 0; i < 4; ++i)
            p.axis[i] = std::clamp(finite(parseExact(&a->items()[i])), -1.0f, 1.0f);
    return p;
}

// ---- presses aimed at objects -------------------------------------------------------------------

// An object named the way a replaying process finds it again: its scene, its path and, among the
// objects of that scene with the same path, which one (in the scene's order).
struct ObjectName {
    bool keptScene = false;
    std::string path;
    int nth = 0;
};

template <typename Fn>
void eachObject(Scene& scene, Fn&& fn) {
    std::vector<Transform*> stack;
    for (auto it = scene.rootObjects().rbegin(); it != scene.rootObjects().rend(); ++it)
        stack.push_back(&(*it)->transform());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (!t->gameObject().isDestroyed() && fn(t->gameObject())) return;
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it)
            stack.push_back(*it);
    }
}

ObjectName nameOf(GameObject& target) {
    ObjectName n;
    n.keptScene = target.scene() == &Engine::get().keepAliveScene();
    n.path = target.path();
    Scene& scene = n.keptScene ? Engine::get().keepAliveScene() : Engine::get().activeScene();
    eachObject(scene, [&](GameObject& g) {
        if (&g == &target) return true;
        if (g.name() == target.name() && g.path() == n.path) ++n.nth;
        return false;
    });
    return n;
}

GameObject* findNamed(const ObjectName& n) {
    Scene& scene = n.keptScene ? Engine::get().keepAliveScene() : Engine::get().activeScene();
    const std::string leaf = n.path.substr(n.path.rfind('/') + 1);
    GameObject* found = nullptr;
    int seen = 0;
    eachObject(scene, [&](GameObject& g) {
        if (g.name() != leaf || g.path() != n.path) return false;
        if (seen++ == n.nth) found = &g;
        return found != nullptr;
    });
    return found;
}

const char* pressName(ObjectPress k) {
    switch (k) {
        case ObjectPress::Click:
            return "click";
        case ObjectPress::Down:
            return "down";
        case ObjectPress::Up:
            return "up";
    }
    return "click";
}

std::optional<ObjectPress> pressOf(const std::string& s) {
    for (ObjectPress k : {ObjectPress::Click, ObjectPress::Down, ObjectPress::Up})
        if (s == pressName(k)) return k;
    return std::nullopt;
}

struct PressRow {
    int64_t frame = 0;
    ObjectPress kind = ObjectPress::Click;
    ObjectName target;
};

// ---- the time zone ------------------------------------------------------------------------------

// The zone the process reads local time in: TZ when set, else the zone /etc/localtime names.
std::string zoneName() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) return tz;
    std::error_code ec;
    const std::string link = fs::read_symlink("/etc/localtime", ec).string();
    const size_t at = link.find("zoneinfo/");
    return !ec && at != std::string::npos ? ":" + link.substr(at + 9) : "";
}

std::string offsetText(int seconds) {
    char b[16];
    const int a = std::abs(seconds);
    std::snprintf(b, sizeof b, "UTC%c%02d:%02d", seconds < 0 ? '-' : '+', a / 3600, a / 60 % 60);
    return b;
}

// Puts the recorded zone in force, so local times (the retention stamps' spans) read as they did.
// A zone this machine does not know falls back to the recorded offset, fixed.
void applyZone(const std::string& name, int offsetSeconds, int64_t clock) {
    if (!name.empty()) {
        setenv("TZ", name.c_str(), 1);
        tzset();
    }
    const int now = retention::tickstamp::zoneOffsetSeconds(clock);
    if (name.empty() || now != offsetSeconds) {
        // POSIX counts the offset west of UTC.
        const int a = std::abs(offsetSeconds);
        char posix[32];
        std::snprintf(posix, sizeof posix, "REC%c%02d:%02d:%02d", offsetSeconds > 0 ? '-' : '+',
                      a / 3600, a / 60 % 60, a % 60);
        setenv("TZ", posix, 1);
        tzset();
        log::info("replay: the recording's zone " + (name.empty() ? "(unnamed)" : name) +
                  " is not known here; local time runs at " + offsetText(offsetSeconds));
        return;
    }
    log::info("replay: local time in " + name + " (" + offsetText(offsetSeconds) + ")");
}

// ---- the toast and the save triggers
// --------------------------------------------------------------

void toast(const std::string& text) {
    if (AdManager::instance) AdManager::instance->ShowToast(text);
    log::info("replay: " + text);
}

bool onResultScreen() {
    C_GameManager* gm = C_GameManager::Instance();
    return gm && !gm->gameStarted && gm->finishMenu && gm->finishMenu->activeInHierarchy();
}

// The result screen's save asks; `ask` runs at the next latch. Hooks the button of every level
// scene as it loads.
class SaveTrigger {
public:
    explicit SaveTrigger(std::function<void()> ask) : ask_(std::move(ask)) {
        scenes::sceneLoaded().subscribe(this, [this](int) { hookButton(); });
    }
    ~SaveTrigger() { scenes::sceneLoaded().unsubscribe(this); }
    SaveTrigger(const SaveTrigger&) = delete;
    SaveTrigger& operator=(const SaveTrigger&) = delete;

    // At the latch, before the frame's rules read it.
    void latched(const Frame& f) {
        if (asked_) {
            asked_ = false;
            ask_();
        }
        const bool key =
            f.keyPressed[static_cast<int>(Key::R)] || f.keyPressed[static_cast<int>(Key::F5)];
        if (key && onResultScreen()) asked_ = true;  // answered at the next latch, like the button
    }

private:
    void hookButton() {
        for (ui::Button* b : findObjectsOfType<ui::Button>(true))
            if (b->gameObject().name() == kSaveButton)
                b->onClick.addListener([this] { asked_ = true; });
    }

    std::function<void()> ask_;
    bool asked_ = false;
};

// ---- blocks of log entries --------------------------------------------------------------------

// Grows by whole blocks, so an entry a frame does not allocate.
template <typename T, size_t N = 4096>
class Blocks {
public:
    void push(const T& v) {
        if (size_ == blocks_.size() * N) blocks_.push_back(std::make_unique<std::array<T, N>>());
        (*blocks_[size_ / N])[size_ % N] = v;
        ++size_;
    }
    const T& operator[](size_t i) const { return (*blocks_[i / N])[i % N]; }
    size_t size() const { return size_; }

private:
    std::vector<std::unique_ptr<std::array<T, N>>> blocks_;
    size_t size_ = 0;
};

struct InputRow {
    int64_t frame;
    Packed in;
};
struct TimeRow {
    int64_t frame;
    double dt;
};

std::string storeFile(const std::string& dataDir) {
    return dataDir + "/prefs.sqlite3";
}

// ---- the session log ----------------------------------------------------------------------------

class SessionLog;
SessionLog* g_log = nullptr;
bool g_replaying = false;

class SessionLog final : public SessionTap {
public:
    using StartFiles = std::vector<std::pair<std::string, std::string>>;  // name, bytes
    SessionLog(const Options& o, std::string dataDir, data::Json header,
               std::optional<std::string> store, StartFiles startFiles)
        : recordFile_(o.recordFile),
          dataDir_(std::move(dataDir)),
          header_(std::move(header)),
          store_(std::move(store)),
          startFiles_(std::move(startFiles)),
          realtime_(!o.headless),
          save_([this] { saveNow(); }) {
        g_log = this;
        input::setLatchTap([this](Frame& f) { onFrame(f); });
        input::setObjectPressTap([this](ObjectPress k, GameObject& go) {
            presses_.push_back({frames_ - 1, k, nameOf(go)});
        });
        scenes::sceneLoaded().subscribe(this, [this](int index) {
            if (index > 0) runStart_ = frames_;  // the level scene's first frame comes next
        });
    }
    ~SessionLog() override {
        input::setLatchTap(nullptr);
        input::setObjectPressTap(nullptr);
        scenes::sceneLoaded().unsubscribe(this);
        if (g_log == this) g_log = nullptr;
    }

    void run(Engine& engine, double quitAfter) override {
        engine.setStartFrame();
        double last = time::realtimeSinceStartup();
        const double fixed = engine.config().fixedFrameTime;
        while (!engine.quitRequested()) {
            double dt = fixed;
            if (realtime_) {
                const double now = time::realtimeSinceStartup();
                dt = now - last;
                last = now;
            }
            if (dt != lastDt_) {
                times_.push({frames_, dt});
                lastDt_ = dt;
            }
            engine.frame(dt);
            if (quitAfter > 0.0 && time::gameTime() >= quitAfter) break;
        }
    }

    // Heard while the frame's input is pumped, before its latch: it belongs to that frame.
    bool appStateChanged(input::AppState s) override {
        apps_.push_back({frames_, s});
        return true;
    }

    int finish() override {
        input::setLatchTap(nullptr);
        input::setObjectPressTap(nullptr);
        if (recordFile_.empty()) return 0;
        std::string error;
        if (!write(recordFile_, std::nullopt, error)) {
            log::error("record: " + error);
            return 1;
        }
        log::info("record: " + std::to_string(frames_) + " frames into " + recordFile_);
        return 0;
    }

    bool write(const std::string& file, std::optional<int64_t> watchFrom, std::string& error) {
        data::Json h = header_;
        if (watchFrom) h.set("watch", static_cast<long long>(*watchFrom));
        if (store_ && !store_->empty()) {
            std::ofstream copy(file + ".store", std::ios::binary);
            copy << *store_;
            if (!copy.flush()) {
                error = "cannot write the store copy " + file + ".store";
                return false;
            }
        }
        for (const auto& [name, bytes] : startFiles_) {
            std::ofstream copy(file + "." + name, std::ios::binary);
            copy << bytes;
            if (!copy.flush()) {
                error = "cannot write the copy " + file + "." + name;
                return false;
            }
        }
        std::ofstream out(file);
        out << h.dump() << "\n";
        size_t t = 0, a = 0, i = 0, p = 0;
        // Per frame: its time, the app's comings and goings, its input, then the presses made
        // during it.
        for (;;) {
            int64_t next = INT64_MAX;
            if (t < times_.size()) next = std::min(next, times_[t].frame);
            if (a < apps_.size()) next = std::min(next, apps_[a].first);
            if (i < inputs_.size()) next = std::min(next, inputs_[i].frame);
            if (p < presses_.size()) next = std::min(next, presses_[p].frame);
            if (next == INT64_MAX) break;
            if (t < times_.size() && times_[t].frame == next) {
                data::Json row = data::Json::object();
                row.set("f", static_cast<long long>(next)).set("dt", exact(times_[t++].dt));
                out << row.dump() << "\n";
                continue;
            }
            if (a < apps_.size() && apps_[a].first == next) {
                data::Json row = data::Json::object();
                row.set("f", static_cast<long long>(next))
                    .set("app", std::string(apps_[a++].second == input::AppState::Foreground
                                                ? "foreground"
                                                : "background"));
                out << row.dump() << "\n";
                continue;
            }
            if (i < inputs_.size() && inputs_[i].frame == next) {
                data::Json row = data::Json::object();
                row.set("f", static_cast<long long>(next)).set("in", encode(inputs_[i++].in));
                out << row.dump() << "\n";
                continue;
            }
            const PressRow& r = presses_[p++];
            data::Json row = data::Json::object();
            row.set("f", static_cast<long long>(r.frame))
                .set("press", std::string(pressName(r.kind)))
                .set("scene", std::string(r.target.keptScene ? "kept" : "active"))
                .set("path", r.target.path)
                .set("nth", r.target.nth);
            out << row.dump() << "\n";
        }
        data::Json end = data::Json::object();
        end.set("end", static_cast<long long>(frames_)).set("digest", finalStateDigest());
        out << end.dump() << "\n";
        if (!out.flush()) {
            error = "cannot write " + file;
            return false;
        }
        return true;
    }

    std::string saveLastRun(std::string& error) {
        if (!store_) {
            error = "this session began without a readable store; it cannot be replayed";
            return "";
        }
        const fs::path dir = fs::path(dataDir_) / "replays";
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) {
            error = "cannot make " + dir.string() + ": " + ec.message();
            return "";
        }
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
        fs::path file = dir / (std::string(stamp) + ".wfr");
        for (int n = 2; fs::exists(file, ec); ++n)
            file = dir / (std::string(stamp) + "-" + std::to_string(n) + ".wfr");
        if (!write(file.string(), runStart_, error)) return "";
        return file.string();
    }

private:
    void onFrame(Frame& f) {
        if (frames_ == 0) {
            header_.set("screen", data::Json(std::vector<std::string>{
                                      std::to_string(render::screenWidth()),
                                      std::to_string(render::screenHeight())}));
            screen_ = {render::screenWidth(), render::screenHeight()};
        } else if (!resizedNoted_ && (render::screenWidth() != screen_.first ||
                                      render::screenHeight() != screen_.second)) {
            resizedNoted_ = true;
            log::info(
                "record: the screen changed size; a replay lays the screens out at the "
                "first size");
        }
        save_.latched(f);
        const Packed p = pack(f);
        if (frames_ == 0 || !(p == last_)) {
            inputs_.push({frames_, p});
            last_ = p;
        }
        ++frames_;
    }

    void saveNow() {
        std::string error;
        const std::string file = saveLastRun(error);
        if (file.empty()) {
            log::error("replay: not saved: " + error);
            toast("Replay not saved");
            return;
        }
        toast("Replay saved to " + file);
    }

    std::string recordFile_;
    std::string dataDir_;
    data::Json header_;
    std::optional<std::string> store_;
    StartFiles startFiles_;
    bool realtime_;
    Blocks<InputRow> inputs_;
    Blocks<TimeRow> times_;
    std::vector<PressRow> presses_;  // a handful a run: the vector may grow
    std::vector<std::pair<int64_t, input::AppState>> apps_;
    Packed last_;
    double lastDt_ = -1;
    int64_t frames_ = 0;
    int64_t runStart_ = 0;
    std::pair<int, int> screen_{0, 0};
    bool resizedNoted_ = false;
    SaveTrigger save_;
};

// ---- the replay ---------------------------------------------------------------------------------

class Replayer;

// Makes the recorded presses of a frame at the point of the frame where the autoplay made them.
class PressPlayer final : public EngineSystem {
public:
    explicit PressPlayer(Replayer& r) : replayer_(r) {}
    const char* systemName() const override { return "replay presses"; }
    void lateFrame() override;

private:
    Replayer& replayer_;
};

// A watched replay's view: the speed, the pause, the camera, the status line.
class Viewer final : public EngineSystem {
public:
    const char* systemName() const override { return "replay view"; }
    void frameEnd() override { putOrbit(); }
    void render() override { takeOrbitOff(); }

    // The viewer's keys and mouse, read from the devices' frame (the rules never see it).
    void read(const Frame& f) {
        if (f.keyPressed[int(Key::Space)]) paused = !paused;
        if (f.keyPressed[int(Key::Left)] || f.keyPressed[int(Key::Minus)])
            speedIndex = std::max(0, speedIndex - 1);
        if (f.keyPressed[int(Key::Right)] || f.keyPressed[int(Key::Equals)])
            speedIndex = std::min(int(std::size(kSpeeds)) - 1, speedIndex + 1);
        if (f.keyPressed[int(Key::C)]) orbit = !orbit;
        if (f.pointerHeld && dragging_) camera_.drag(f.pointerPos - dragFrom_);
        dragging_ = f.pointerHeld;
        dragFrom_ = f.pointerPos;
        if (f.wheel != 0) camera_.zoom(f.wheel);
    }
    double speed() const { return kSpeeds[speedIndex]; }
    void setSpeed(double s) {
        for (int i = 0; i < int(std::size(kSpeeds)); ++i)
            if (kSpeeds[i] == s) speedIndex = i;
    }
    void status(int64_t frame, int64_t watchFrom) {
        std::string line = "REPLAY  ";
        if (frame < watchFrom) {
            line += "to the last run...";
        } else {
            char s[16];
            std::snprintf(s, sizeof s, "%gx", speed());
            line += paused ? std::string("paused") : s;
        }
        line += orbit ? "  |  orbit camera (drag, wheel)" : "  |  chase camera";
        line += "  |  Space pause  -/+ speed  C camera";
        if (!text_) makeText();
        if (Ref<ui::Text> t = text_) t->setText(line);
    }
    // Draws the frame again as it stands (while paused, for the camera).
    void redraw() {
        putOrbit();
        if (render::RenderSystem* r = render::RenderSystem::instance()) r->render();
        takeOrbitOff();
    }

    bool paused = false;
    bool orbit = false;
    int speedIndex = 2;

private:
    static constexpr double kSpeeds[] = {0.25, 0.5, 1.0, 2.0, 4.0};

    void putOrbit() {
        render::Camera* cam = render::Camera::main();
        C_GameManager* gm = C_GameManager::Instance();
        if (!orbit || !cam || !gm || !gm->playerVehicle) return;
        Transform& t = cam->transform();
        saved_ = {t.localPosition(), t.localRotation()};
        auto [pos, rot] = camera_.pose(gm->playerVehicle->transform().position());
        t.setPositionAndRotation(pos, rot);
        moved_ = &cam->gameObject();
    }
    // The chase camera goes on from where it left the camera, as in the recorded session.
    void takeOrbitOff() {
        if (GameObject* g = moved_.get()) {
            g->transform().setLocalPosition(saved_.first);
            g->transform().setLocalRotation(saved_.second);
        }
        moved_ = nullptr;
    }
    void makeText() {
        GameObject* root = GameObject::create("ReplayStatus");
        GameObject::dontDestroyOnLoad(root);
        root->addComponent<ui::Canvas>()->sortOrder = 1 << 16;
        GameObject* line = GameObject::create("Line", &root->transform());
        auto* rt = line->addComponent<ui::RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.0f, 1.0f};
        rt->anchoredPosition = {24, -16};
        rt->sizeDelta = {1400, 44};
        auto* text = line->addComponent<ui::Text>();
        text->fontSize = 30;
        text->bold = true;
        text->shadow = true;
        text->raycastTarget = false;
        text_ = text;
    }

    ReplayCamera camera_;
    bool dragging_ = false;
    Vec2 dragFrom_;
    std::pair<Vec3, Quat> saved_;
    Ref<GameObject> moved_;
    Ref<ui::Text> text_;
};

class Replayer final : public SessionTap {
public:
    Replayer(std::string file, std::ifstream in, int64_t watchFrom, double frameTime, bool watched,
             double speed)
        : file_(std::move(file)),
          in_(std::move(in)),
          watchFrom_(watchFrom),
          dt_(frameTime),
          presses_(*this),
          save_([] { toast("This is a replay: it is not saved again"); }) {
        if (watched) {
            viewer_ = std::make_unique<Viewer>();
            viewer_->setSpeed(speed);
        }
        readNext();
        input::setLatchTap([this](Frame& f) { onFrame(f); });
        g_replaying = true;
    }
    ~Replayer() override {
        input::setLatchTap(nullptr);
        g_replaying = false;
    }

    EngineSystem* pressPlayer() override { return &presses_; }
    // The viewer's window coming and going is not the recorded player's.
    bool appStateChanged(input::AppState) override { return false; }
    EngineSystem* viewer() override { return viewer_.get(); }

    void run(Engine& engine, double) override {
        engine.setStartFrame();
        double due = time::realtimeSinceStartup();
        while (!engine.quitRequested() && (endFrame_ < 0 || frames_ < endFrame_)) {
            advance();
            if (!haveNext_ && endFrame_ < 0 && frames_ > lastRowFrame_) break;  // cut short
            if (viewer_) {
                viewer_->status(frames_, watchFrom_);
                while (viewer_->paused && frames_ >= watchFrom_ && !engine.quitRequested()) {
                    pumpOnly();
                    viewer_->status(frames_, watchFrom_);
                    viewer_->redraw();
                    std::this_thread::sleep_for(std::chrono::milliseconds(16));
                    due = time::realtimeSinceStartup();
                }
            }
            if (viewer_ && frames_ == watchFrom_) {
                watchedSince_ = {time::realtimeSinceStartup(), time::gameTime()};
                due = watchedSince_->first;
            }
            engine.frame(dt_);
            if (viewer_ && frames_ > watchFrom_) {
                // Each recorded frame takes its own time over the speed; a slow machine catches up
                // no more than a quarter second.
                due += dt_ / viewer_->speed();
                const double now = time::realtimeSinceStartup();
                if (due > now)
                    std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
                else if (now - due > 0.25)
                    due = now;
            } else {
                due = time::realtimeSinceStartup();
            }
        }
    }

    int finish() override {
        input::setLatchTap(nullptr);
        const std::string digest = finalStateDigest();
        std::printf("replay: %lld frames, final state %s\n", static_cast<long long>(frames_),
                    digest.c_str());
        if (watchedSince_) {
            const double wall = time::realtimeSinceStartup() - watchedSince_->first;
            const double game = time::gameTime() - watchedSince_->second;
            std::printf("replay: watched %.2f s of game time in %.2f s\n", game, wall);
        }
        if (expectedDigest_.empty()) {
            log::error("replay: " + file_ + " has no end line (the recording was cut short)");
            return 1;
        }
        if (frames_ != endFrame_ || digest != expectedDigest_ || unresolved_ > 0) {
            std::printf("replay: DIFFERS from the recording (%lld frames, final state %s)\n",
                        static_cast<long long>(endFrame_), expectedDigest_.c_str());
            return 1;
        }
        std::printf("replay: matches the recording\n");
        return 0;
    }

    void playPresses() {
        for (const PressRow& r : due_) {
            GameObject* go = findNamed(r.target);
            if (!go) {
                ++unresolved_;
                log::error("replay: frame " + std::to_string(r.frame) + ": no object " +
                           r.target.path + " to " + pressName(r.kind));
                continue;
            }
            input::pressObject(r.kind, *go);
        }
        due_.clear();
    }

private:
    // Reads the next row into the look-ahead.
    void readNext() {
        std::string line;
        haveNext_ = false;
        while (std::getline(in_, line)) {
            auto j = data::Json::parse(line);
            if (!j || !j->isObject()) {
                log::error("replay: " + file_ + ": a line that is not JSON; the rest is ignored");
                return;
            }
            if (const data::Json* e = j->find("end"); e && e->isNumber()) {
                endFrame_ = static_cast<int64_t>(e->number());
                const data::Json* d = j->find("digest");
                expectedDigest_ = d && d->isString() ? d->text() : "";
                return;
            }
            const data::Json* f = j->find("f");
            if (!f || !f->isNumber()) continue;
            next_ = Row{};
            next_.frame = static_cast<int64_t>(f->number());
            if (const data::Json* dt = j->find("dt")) {
                next_.kind = Row::Kind::Time;
                next_.dt = parseExact(dt);
                if (!(next_.dt >= 0.0 && next_.dt < 10.0)) continue;
            } else if (const data::Json* app = j->find("app"); app && app->isString()) {
                next_.kind = Row::Kind::App;
                next_.app = app->text() == "background" ? input::AppState::Background
                                                        : input::AppState::Foreground;
            } else if (const data::Json* in = j->find("in"); in && in->isObject()) {
                next_.kind = Row::Kind::Input;
                next_.in = decode(*in);
            } else if (const data::Json* p = j->find("press"); p && p->isString()) {
                auto kind = pressOf(p->text());
                const data::Json* path = j->find("path");
                const data::Json* nth = j->find("nth");
                const data::Json* scene = j->find("scene");
                if (!kind || !path || !path->isString()) continue;
                next_.kind = Row::Kind::Press;
                next_.press = {next_.frame,
                               *kind,
                               {scene && scene->isString() && scene->text() == "kept", path->text(),
                                nth && nth->isNumber() ? static_cast<int>(nth->number()) : 0}};
            } else {
                continue;
            }
            haveNext_ = true;
            lastRowFrame_ = next_.frame;
            return;
        }
    }

    // Takes the rows of the frame about to run.
    void advance() {
        while (haveNext_ && next_.frame <= frames_) {
            switch (next_.kind) {
                case Row::Kind::Time:
                    dt_ = next_.dt;
                    break;
                case Row::Kind::Input:
                    current_ = unpack(next_.in);
                    break;
                case Row::Kind::App:
                    dueApps_.push_back(next_.app);
                    break;
                case Row::Kind::Press:
                    due_.push_back(next_.press);
                    break;
            }
            readNext();
        }
    }

    // A frame's input while paused: the window's events reach the viewer, and the rules see a
    // frame with nothing new in it.
    void pumpOnly() {
        input::InputSystem* in = input::InputSystem::current();
        if (!in) return;
        pumping_ = true;
        in->frameBegin();
        pumping_ = false;
    }

    void onFrame(Frame& f) {
        if (viewer_) viewer_->read(f);
        if (pumping_) {
            Frame still = current_;
            still.pointerPressed = still.pointerReleased = still.pointerPressedLast = false;
            std::fill(std::begin(still.keyPressed), std::end(still.keyPressed), false);
            std::fill(std::begin(still.keyReleased), std::end(still.keyReleased), false);
            f = still;
            return;
        }
        for (input::AppState s : dueApps_)
            if (deliverAppState_) deliverAppState_(s);
        dueApps_.clear();
        f = current_;
        save_.latched(f);
        ++frames_;
    }

    struct Row {
        enum class Kind { Time, App, Input, Press } kind = Kind::Time;
        int64_t frame = 0;
        double dt = 0;
        input::AppState app = input::AppState::Foreground;
        Packed in;
        PressRow press;
    };

    std::string file_;
    std::ifstream in_;
    int64_t watchFrom_;
    double dt_;
    Row next_;
    bool haveNext_ = false;
    int64_t lastRowFrame_ = 0;
    Frame current_;
    std::vector<PressRow> due_;
    std::vector<input::AppState> dueApps_;
    int unresolved_ = 0;
    int64_t frames_ = 0;
    int64_t endFrame_ = -1;
    std::string expectedDigest_;
    bool pumping_ = false;
    std::optional<std::pair<double, double>> watchedSince_;  // wall and game time
    PressPlayer presses_;
    std::unique_ptr<Viewer> viewer_;
    SaveTrigger save_;
};

void PressPlayer::lateFrame() {
    replayer_.playPresses();
}

// What a recording starts with, read from its first line.
struct Header {
    std::string build;
    uint64_t seed = 1;
    std::string persona;
    bool offline = true;
    bool headless = true;
    bool hasAdSim = false;
    std::string adSim;
    std::string storeDigest;  // empty: the session began without a store
    std::vector<std::pair<std::string, std::string>> startFiles;  // name, digest
    std::optional<int64_t> clock;
    std::string zone;
    int zoneOffset = 0;
    std::optional<std::pair<int, int>> screen;
    int64_t watchFrom = 0;
    double frameTime = 1.0 / 60.0;
};

std::optional<Header> readHeader(std::istream& in, const std::string& file, std::string& error) {
    std::string line;
    if (!std::getline(in, line)) {
        error = file + ": empty";
        return std::nullopt;
    }
    auto j = data::Json::parse(line);
    const data::Json* format = j ? j->find("replay") : nullptr;
    if (!format || !format->isNumber() || format->number() != kFormat) {
        error = file + ": not a recording of this game (format " + std::to_string(kFormat) + ")";
        return std::nullopt;
    }
    Header h;
    auto text = [&](const char* key) {
        const data::Json* v = j->find(key);
        return v && v->isString() ? v->text() : std::string();
    };
    auto number = [&](const char* key, double fallback) {
        const data::Json* v = j->find(key);
        return v && v->isNumber() ? v->number() : fallback;
    };
    h.build = text("build");
    h.seed = std::strtoull(text("seed").c_str(), nullptr, 10);
    h.persona = text("persona");
    if (const data::Json* o = j->find("offline")) h.offline = o->boolean();
    if (const data::Json* o = j->find("headless")) h.headless = o->boolean();
    if (const data::Json* a = j->find("adSim"); a && a->isString()) {
        h.hasAdSim = true;
        h.adSim = a->text();
    }
    h.storeDigest = text("store");
    if (const data::Json* f = j->find("startFiles"))
        for (const char* name : kStartFiles)
            if (const data::Json* d = f->find(name); d && d->isString())
                h.startFiles.emplace_back(name, d->text());
    if (auto c = retention::tickstamp::parse(text("clock"))) h.clock = *c;
    h.zone = text("tz");
    h.zoneOffset = static_cast<int>(std::clamp(number("tzOffset", 0), -86400.0, 86400.0));
    if (const data::Json* s = j->find("screen"); s && s->isArray() && s->items().size() == 2) {
        const int w = std::atoi(s->items()[0].text().c_str());
        const int hgt = std::atoi(s->items()[1].text().c_str());
        if (w > 0 && hgt > 0 && w <= 16384 && hgt <= 16384) h.screen = {{w, hgt}};
    }
    h.watchFrom = static_cast<int64_t>(std::max(0.0, number("watch", 0)));
    const double ft = parseExact(j->find("frameTime"));
    if (ft > 0 && ft < 1) h.frameTime = ft;
    return h;
}

}  // namespace

std::string buildIdentity() {
#ifdef NDEBUG
    const char* kind = "optimised";
#else
    const char* kind = "debug";
#endif
#if defined(__clang__)
    const std::string compiler = "clang " __clang_version__;
#elif defined(__GNUC__)
    const std::string compiler = "gcc " __VERSION__;
#else
    const std::string compiler = "unknown compiler";
#endif
    return versionText() + " (" + compiler + ", " + kind + ")";
}

std::string finalStateDigest() {
    std::ostringstream s;
    std::vector<std::string> keys = prefs::keys();
    std::sort(keys.begin(), keys.end());
    for (const std::string& k : keys) {
        // The window is the desk's, not the session's: a replay without one must still agree.
        if (k == PrefKeys::WindowWidth || k == PrefKeys::WindowHeight || k == PrefKeys::FullScreen)
            continue;
        s << k << '=' << prefs::getString(k) << '|' << prefs::getInt(k) << '|'
          << exact(prefs::getFloat(k)) << '\n';
    }
    if (C_GameManager* gm = C_GameManager::Instance())
        s << "score " << gm->score << ' ' << gm->crashScore << ' ' << gm->Flipscore << ' '
          << gm->Dragscore << ' ' << gm->bonusScore << ' ' << exact(gm->distance) << '\n';
    std::vector<std::string> poses;
    for (C_CarController* car : findObjectsOfType<C_CarController>()) {
        const Vec3 p = car->transform().position();
        const Quat q = car->transform().rotation();
        poses.push_back(car->gameObject().name() + ' ' + exact(p.x) + ' ' + exact(p.y) + ' ' +
                        exact(p.z) + ' ' + exact(q.x) + ' ' + exact(q.y) + ' ' + exact(q.z) + ' ' +
                        exact(q.w));
    }
    std::sort(poses.begin(), poses.end());
    for (const std::string& p : poses) s << p << '\n';
    return hex16(fnv(s.str()));
}

bool prepareReplay(Options& o, std::string& error) {
    std::ifstream in(o.replayFile);
    if (!in) {
        error = "cannot open the recording " + o.replayFile;
        return false;
    }
    auto h = readHeader(in, o.replayFile, error);
    if (!h) return false;
    if (h->build != buildIdentity())
        log::info("replay: recorded by " + h->build + ", played by " + buildIdentity() +
                  "; the final state tells whether the rules still agree");
    o.seed = h->seed;
    o.seedGiven = true;
    o.persona = h->persona;
    // The recorded presses drive the session; nobody else does.
    o.autoplayRuns = 0;
    o.offline = h->offline;
    o.replayHeadlessRules = h->headless;
    o.replayScreen = h->screen;
    if (h->screen && !o.headless) {
        o.windowWidth = h->screen->first;
        o.windowHeight = h->screen->second;
        o.windowGiven = true;
    }
    // A fresh data folder holding the recorded store, so the replay never touches the player's.
    std::error_code ec;
    std::string dir = (fs::temp_directory_path(ec) / "wreckfield-replay-XXXXXX");
    if (!mkdtemp(dir.data())) {
        error = "cannot make a data folder for the replay under " + dir;
        return false;
    }
    o.dataDir = dir;
    o.replayClock = h->clock;
    if (!h->storeDigest.empty()) {
        auto copy = files::read(o.replayFile + ".store", kStoreCopy);
        if (!copy) {
            error = "the recording's store copy: " + copy.error;
            return false;
        }
        if (hex16(fnv(copy.bytes)) != h->storeDigest) {
            error = o.replayFile + ".store is not the store the recording began with";
            return false;
        }
        std::ofstream(storeFile(dir), std::ios::binary) << copy.bytes;
    }
    for (const auto& [name, digest] : h->startFiles) {
        const std::string sidecar = o.replayFile + "." + name;
        auto copy = files::read(sidecar, kStoreCopy);
        if (!copy) {
            error = "the recording's copy of " + name + ": " + copy.error;
            return false;
        }
        if (hex16(fnv(copy.bytes)) != digest) {
            error = sidecar + " is not the " + name + " the recording began with";
            return false;
        }
        std::ofstream(dir + "/" + name, std::ios::binary) << copy.bytes;
    }
    if (h->hasAdSim) {
        o.adSimFile = dir + "/adsim.json";
        std::ofstream(o.adSimFile) << h->adSim;
    }
    if (h->clock) applyZone(h->zone, h->zoneOffset, *h->clock);
    return true;
}

std::unique_ptr<SessionTap> SessionTap::make(const Options& o, const std::string& dataDir,
                                             std::string& error) {
    // The wall clock is an input of the rules (daily gift, offline earnings): a session reads one
    // moment throughout, and its replay reads the same.
    if (!o.replayFile.empty()) {
        if (o.replayClock) retention::wallclock::freeze(*o.replayClock);
        std::ifstream in(o.replayFile);
        std::string first;
        if (!in || !std::getline(in, first)) {
            error = "cannot read the recording " + o.replayFile;
            return nullptr;
        }
        int64_t watchFrom = 0;
        double frameTime = 1.0 / 60.0;
        std::istringstream again(first + "\n");
        std::string ignored;
        if (auto h = readHeader(again, o.replayFile, ignored)) {
            watchFrom = h->watchFrom;
            frameTime = h->frameTime;
        }
        return std::make_unique<Replayer>(o.replayFile, std::move(in), watchFrom, frameTime,
                                          !o.headless, o.replaySpeed);
    }
    const int64_t clock =
        retention::wallclock::utcTicksNow() +
        static_cast<int64_t>(o.clockOffsetHours * double(retention::tickstamp::kTicksPerHour));
    retention::wallclock::freeze(clock);
    data::Json h = data::Json::object();
    h.set("replay", kFormat)
        .set("clock", std::to_string(clock))
        .set("tz", zoneName())
        .set("tzOffset", retention::tickstamp::zoneOffsetSeconds(clock))
        .set("build", buildIdentity())
        .set("seed", std::to_string(o.seed))
        .set("persona", o.persona)
        .set("autoplay", o.autoplayRuns)
        .set("offline", o.offline)
        .set("headless", o.headless)
        .set("frameTime", exact(1.0 / 60.0));
    if (!o.adSimFile.empty()) {
        auto a = files::read(o.adSimFile, files::kSettingsFile);
        if (a) h.set("adSim", a.bytes);  // unreadable settings are refused by the ad layer too
    }
    std::optional<std::string> store;
    auto copy = files::read(storeFile(dataDir), kStoreCopy);
    if (copy) {
        h.set("store", hex16(fnv(copy.bytes)));
        store = std::move(copy.bytes);
    } else if (copy.status == files::ReadResult::Status::Missing) {
        store = std::string();  // a first start: the replay starts without a store too
    } else if (!o.recordFile.empty()) {
        error = "cannot copy the store: " + copy.error;
        return nullptr;
    } else {
        log::info("replay: the store cannot be copied (" + copy.error +
                  "); this session cannot be saved as a replay");
    }
    if (store && store->empty()) h.set("store", std::string());
    SessionLog::StartFiles startFiles;
    data::Json digests = data::Json::object();
    for (const char* name : kStartFiles) {
        auto file = files::read(dataDir + "/" + name, kStoreCopy);
        if (file && !file.bytes.empty()) {
            digests.set(name, hex16(fnv(file.bytes)));
            startFiles.emplace_back(name, std::move(file.bytes));
        } else if (!file && file.status != files::ReadResult::Status::Missing) {
            log::info(std::string("replay: ") + name + " cannot be copied (" + file.error +
                      "); a replay of this session may differ");
        }
    }
    h.set("startFiles", std::move(digests));
    if (!o.recordFile.empty()) {
        std::ofstream probe(o.recordFile);
        if (!probe) {
            error = "cannot write the recording " + o.recordFile;
            return nullptr;
        }
    }
    return std::make_unique<SessionLog>(o, dataDir, std::move(h), std::move(store),
                                        std::move(startFiles));
}

std::string saveLastRun(std::string& error) {
    if (g_replaying) {
        error = "a replay is playing";
        return "";
    }
    if (!g_log) {
        error = "no session is being logged";
        return "";
    }
    return g_log->saveLastRun(error);
}

}  // namespace wf::app
