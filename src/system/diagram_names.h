// A diagram loaded the way every tool loads it, and the names it gives the
// signals of a system read from a MAT-file.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/result.h"
#include "system/signal_names.h"
#include "system/state_space.h"
#include "system/system_file.h"
#include "text/diagram_limits.h"

// Parses the diagram `name` ("-": standard input) into theBlocks with
// zorvante's parser, whose messages go to `messages`; a tool creates no file.
// Fails with "NAME: why" for a diagram that is missing, cannot be opened or
// read, is larger than 16 MiB or empty ("NAME: cannot open: No such file or
// directory"), and with an empty message for one the parser rejects: its
// messages have said why. The diagram may be as large as `limits` allow.
Status loadToolDiagram(const std::string& name, std::ostream& messages,
                       const DiagramLimits& limits = DiagramLimits::original());

// The names the diagram `diagram` gives the signals of `system`, the system
// of the MAT-file `systemFile`: loaded as above, then checked against the
// system's sizes (the failure names both files).
Result<SignalNames> diagramSignalNames(const std::string& diagram, const StateSpace& system,
                                       const std::string& systemFile, std::ostream& messages,
                                       const DiagramLimits& limits = DiagramLimits::original());

// The names a tool gives the signals of `file`'s system (which it holds), read
// from `systemFile`: those of the diagram when one is given, as above; else
// those the file holds (fileNames, its notes into `notes`), else u1 ..., y1
// ..., x1 ...
Result<SignalNames> toolSignalNames(const std::optional<std::string>& diagram,
                                    const SystemFile& file, const std::string& systemFile,
                                    std::ostream& messages, std::vector<std::string>& notes,
                                    const DiagramLimits& limits = DiagramLimits::original());
