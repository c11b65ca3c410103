// A new, empty folder of the test's own under the system's temporary folder.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace orvane::test {

inline std::string MakeTempFolder(const std::string& prefix) {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path p = base / (prefix + std::to_string(random()));
        std::error_code ec;
        if (std::filesystem::create_directory(p, ec)) return p.string();
    }
    throw std::runtime_error("cannot make a temporary folder under " + base.string());
}

}  // namespace orvane::test
