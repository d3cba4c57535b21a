#pragma once

// The rules for folder and file paths that every layer shares.
//
// A path is folder + "/" + file name. A folder as the system keeps it loses one trailing "/", so the
// root folder is the empty text ("" + "/" + name is right); the operating system is handed "/" for it.
// Paths keep the letter case they were given. Whether a path lies in a folder is decided on cleaned
// paths ("." and ".." resolved), and, where the file system is asked, on the real paths behind symbolic
// links: a path cannot escape its folder through "/a/b/../c" or a link, and "/a/bc" is not in "/a/b".

#include <QString>

namespace vk::platform {

// folder without one trailing "/" (the root, "/", becomes ""). Nothing else is changed.
QString withoutTrailingSlash(const QString& folder);

// folder + "/" + fileName; the folder loses one trailing "/" first.
QString joinPath(const QString& folder, const QString& fileName);

// The folder as the operating system takes it: "/" for the empty text (the root), folder otherwise.
QString systemFolder(const QString& folder);

// How liesIn compares.
enum class PathCheck {
    // The names alone, cleaned; the file system is never asked (a dead network mount would hang it).
    ByName,
    // The real paths: symbolic links of the parts that exist are followed, the rest is cleaned.
    ThroughLinks,
};

// path made absolute (against the current folder) and cleaned; with ThroughLinks, its deepest part that
// exists is replaced by its real path.
QString resolvedPath(const QString& path, PathCheck how);

// Whether path is folder itself or lies somewhere below it. An empty folder holds nothing.
bool liesIn(const QString& path, const QString& folder, PathCheck how = PathCheck::ThroughLinks);

} // namespace vk::platform
