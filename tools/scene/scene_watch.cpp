#include "scene_watch.h"

#include <chrono>
#include <filesystem>

#include "scene_draw.h"

namespace orvane::scene {

namespace {

// Some file systems and C libraries keep the time of last writing in whole
// seconds (FAT in two): a file rewritten within that time with the same size
// keeps its stamp. While the stamp is this young the text itself is compared.
constexpr auto kCoarseStampTime = std::chrono::seconds(3);

FileStamp StampOf(const std::string& path, bool& young) {
    namespace fs = std::filesystem;
    FileStamp s;
    young = false;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return s;
    const fs::file_time_type written = fs::last_write_time(path, ec);
    if (ec) return s;
    s.present = true;
    s.written = written.time_since_epoch().count();
    if (fs::is_regular_file(st)) {
        const uintmax_t size = fs::file_size(path, ec);
        s.size = ec ? -1 : static_cast<int64_t>(size);
    }
    const auto age = fs::file_time_type::clock::now() - written;
    young = age < kCoarseStampTime && age > -kCoarseStampTime;
    return s;
}

}  // namespace

TextChange ReadIfChanged(WatchedText& w, TextReader read, std::string& why) {
    why.clear();
    bool young = false;
    const FileStamp now = StampOf(w.path, young);
    const bool sameStamp = w.stamped && now == w.stamp;
    if (sameStamp && !young) return TextChange::Unchanged;
    std::string text;
    std::string failure = read(w.path, text);
    if (sameStamp && (!failure.empty() || text == w.text)) return TextChange::Unchanged;
    // An editor may remove the file for a moment while it saves: say so once,
    // then wait for it to come back.
    w.stamp = now;
    w.stamped = true;
    w.text = std::move(text);
    if (!failure.empty()) {
        why = std::move(failure);
        return TextChange::Unreadable;
    }
    return TextChange::Changed;
}

Reload ReloadIfChanged(WatchedScene& w, std::vector<std::string>& errors) {
    errors.clear();
    std::string why;
    switch (ReadIfChanged(w.file, ReadSceneText, why)) {
    case TextChange::Unchanged: return Reload::Unchanged;
    case TextChange::Unreadable: errors.push_back(std::move(why)); return Reload::Refused;
    case TextChange::Changed: break;
    }
    SceneParse parse = ParseScene(w.file.text, w.file.path);
    if (!parse.ok()) {
        errors = std::move(parse.errors);
        return Reload::Refused;
    }
    w.scene = std::move(parse.scene);
    w.loaded = true;
    return Reload::Replaced;
}

Reload RefreshShownScene(WatchedScene& w, std::vector<std::string>& errors) {
    const Reload r = ReloadIfChanged(w, errors);
    if (r == Reload::Replaced) ShowScene(w.scene);
    return r;
}

}  // namespace orvane::scene
