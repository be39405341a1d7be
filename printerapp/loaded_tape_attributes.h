// What a printer publishes of the tape loaded in it. Its sizes' left and
// right margins are the loaded tape's own, so that a client that lays a
// page out on a size (CUPS's text and fitted pages of a driverless queue)
// keeps to the dots this tape prints, while a label drawn at the tape's
// width still has the size's page and prints 1:1. PAPPL 1.3.1 gives every
// size one margin; the smallest of all tapes (0.05 mm) left 1 mm of a
// page on 12 mm tape unprinted along each edge. And printer-supply and
// printer-supply-description name the loaded tape, as IPP Everywhere asks.
#pragma once

#include <pappl/pappl.h>

namespace printerapp {

// Publishes the printer's loaded tape; does nothing when that is already
// published, so it may be called after every change of the printers.
void PublishLoadedTape(pappl_printer_t* printer);

// The same for every printer of the system.
void PublishLoadedTapes(pappl_system_t* system);

}  // namespace printerapp
