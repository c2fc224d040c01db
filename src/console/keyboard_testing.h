// Test seams of the key reader: keys and mouse positions from a test instead of the
// binding. Only tests and fuzz targets include this header; the program never does.
#pragma once

#include <functional>

namespace tav {

// Where key-reader steps come from instead of bindKeyRead (an empty function restores
// it). Returns the one it replaces.
using KeySource = std::function<int(int mask)>;
KeySource keySetSource(KeySource source);

// Where keyMousePos asks instead of bindMousePos (an empty function restores it).
// Returns the one it replaces.
using MouseSource = std::function<void(int& row, int& col)>;
MouseSource keySetMouseSource(MouseSource source);

// Whether a key wait (INKEY) is in progress, as opposed to a key poll between waits:
// a test's key source answers only the one or the other by it.
bool keyWaiting();

}  // namespace tav
