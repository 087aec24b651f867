// The closing lines of every program's --help, zorvante's and the tools':
// where the manual page and the reference of the diagram language are.
//
// `make install` puts both beside the programs: PREFIX/bin/PROGRAM, its page
// PREFIX/share/man/man1/PROGRAM.1 and PREFIX/share/doc/zorvante/language.md.
// A program that finds them there, from the directory of its own executable,
// names them so (the reference by its absolute path); one run from a build
// finds neither and names the files of the source tree:
//
//   Manual: man zorvante-show
//   The diagram language: /home/me/.local/share/doc/zorvante/language.md
//
//   Manual: man -l docs/zorvante.1, in the source tree
//   The diagram language: docs/language.md, in the source tree
#pragma once

#include <string>

// The two lines for `program` ("zorvante-show") whose executable is
// `executable`, an absolute path; each line names the installed file only if
// it exists. An empty `executable` gives the source tree's lines.
std::string helpFooter(const std::string& program, const std::string& executable);

// The absolute path of the running program's executable, read from
// /proc/self/exe, or "" where it cannot be read.
std::string runningExecutable();
