#include "scene_watch.h"

#include <sys/stat.h>

#include "scene_draw.h"

namespace orvane::scene {

namespace {

FileStamp StampOf(const std::string& path) {
    FileStamp s;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return s;
    s.present = true;
    s.seconds = st.st_mtim.tv_sec;
    s.nanoseconds = st.st_mtim.tv_nsec;
    s.size = st.st_size;
    s.inode = st.st_ino;
    return s;
}

}  // namespace

Reload ReloadIfChanged(WatchedScene& w, std::vector<std::string>& errors) {
    errors.clear();
    const FileStamp now = StampOf(w.path);
    if (w.stamped && now == w.stamp) return Reload::Unchanged;
    // An editor may remove the file for a moment while it saves: say so once,
    // then wait for it to come back.
    w.stamp = now;
    w.stamped = true;
    SceneParse parse = ReadSceneFile(w.path);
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
