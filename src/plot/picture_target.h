// The file a picture goes to, checked against the files the plot is made
// from: zorvante-plot never replaces its own MAT-file or diagram with the
// picture, as zorvante never replaces its diagram with the MAT-file.
#pragma once

#include <optional>
#include <string>

#include "support/result.h"

// Fails when `picture` is the MAT-file or the diagram ("-": standard input,
// when that is a file) under any name: the same path, a hard or a symbolic
// link, another path to it. "picture sys.png would overwrite the MAT-file",
// "picture d.png would overwrite the diagram file". A name that does not
// exist yet overwrites nothing.
Status checkPictureTarget(const std::string& picture, const std::string& matFile,
                          const std::optional<std::string>& diagram);
