// A private folder for test images, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "temp_folder.h"

namespace orvane::test {

struct TempDir {
    std::string path;
    TempDir() : path(MakeTempFolder("orvane-imagebutton.")) {}
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const { return path + "/" + name; }
};

}  // namespace orvane::test
