#pragma once

namespace qf {

// A document of a million POIs is some hundred megabytes of small heap blocks. With the C
// library's heap on transparent huge pages the kernel fills it in 2 MB steps instead of 4 KB
// ones, which takes a third or more off opening and converting such files. The heap must also
// grow in large steps: grown a little at a time it never spans a whole 2 MB page when the page
// is first touched, and the kernel falls back to 4 KB pages. The C library only reads these
// choices at start-up, so a program that links this file starts again with them, unless the user
// chose otherwise. It does so before the libraries it links have set themselves up, which spares
// their start in the first run: some milliseconds for the command line, tens for the editor's Qt.
// A failure to restart changes nothing.
//
// Call this first thing in main: the restarted program takes the choices out of its environment
// again, so that the programs it starts (a browser, a file manager) run as the user set them up.
void UseHugePagesForHeap();

}  // namespace qf
