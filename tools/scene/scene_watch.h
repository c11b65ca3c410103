// A text file followed as it is edited, and the scene a viewer shows kept in
// step with its file: a changed file is read again, and one that fails to
// parse leaves the last good scene in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene.h"

namespace orvane::scene {

// What the file looked like when it was last read: the time of its last
// writing (in the file clock's ticks) and its size.
struct FileStamp {
    bool present = false;
    int64_t written = 0, size = 0;
    bool operator==(const FileStamp&) const = default;
};

struct WatchedText {
    std::string path;
    bool stamped = false;
    FileStamp stamp;
    std::string text;  // the file as last read
};

enum class TextChange { Unchanged, Changed, Unreadable };

// Reads the whole file into `text`, or returns why it cannot ("PATH: why").
using TextReader = std::string (*)(const std::string& path, std::string& text);

// Reads the file with `read` when it has changed since the last call (always
// on the first): its stamp differs, or, while the stamp is a few seconds
// young, its text. Changed: `w.text` holds the new text. Unreadable: `why`
// says why; said once, until the file changes again.
TextChange ReadIfChanged(WatchedText& w, TextReader read, std::string& why);

struct WatchedScene {
    WatchedText file;
    Scene scene;          // the last good scene
    bool loaded = false;  // whether there has been a good one
};

enum class Reload { Unchanged, Replaced, Refused };

// Reads the file when it has changed (ReadIfChanged). Replaced: `w.scene`
// holds the new scene. Refused: the file is unreadable or
// has errors, `errors` says why, and `w.scene` is as it was.
Reload ReloadIfChanged(WatchedScene& w, std::vector<std::string>& errors);

// The viewer's step: ReloadIfChanged, and a replaced scene is handed to the
// drawing procedures (ShowScene); a refused one changes nothing on screen.
Reload RefreshShownScene(WatchedScene& w, std::vector<std::string>& errors);

}  // namespace orvane::scene
