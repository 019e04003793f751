/*
 * Holds the text of the built-in usage page, one array element for each screen row, ready to be
 * drawn without any file being read.
 */
#include "viewer/usage_text.h"

namespace pagorin {

// The header's extern declaration gives this constant external linkage; without it a const here
// would be private to this file. The views point at string literals, which last as long as the
// program. An entry beyond kUsageRows does not compile, but a lacking one would silently become an
// empty row.
const std::array<std::string_view, kUsageRows> kUsageText = {
    " ",
    "                             OLM Software's OLM Viewer",
    " ",
    "This text file viewer is free for anyone to use, for any purpose, at home,",
    "at work or at school.  Its use is simple, pressing F1 will show you the",
    "commands while browsing a file.  The tags for use are as follows:",
    " ",
    "/F# - change the foreground text color to # (0-15)",
    "/B# - change the background text color to # (0-15)",
    "/T$ - change the title that appears at the top ($ = any text string)",
    "/O$ - Open $ file to view ($ = any text file)",
    "/NS - Indicates NOT put put the Line and Pos text at the top",
    " ",
    "It would be best to put all the commands in a batch file, so you",
    "could put really long commands in like this:",
    "PAGORIN /F15 /B1 /TMy Super Game Readme /Osuper.txt",
    " ",
    "This program may be copied and given away freely, under the MIT licence.",
    "It was written in C++ with terminfo; you may change it to suit your own needs.",
    "Please keep the name OLM Viewer in it, or give credit where credit is due.",
    " ",
    "Questions and comments can be sent to olm-viewer@example.org",
};

}  // namespace pagorin
