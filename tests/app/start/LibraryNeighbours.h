#pragma once

// The test program started again as the app's start in a process of its own, for the tests of
// other programs opening its library (LibraryNeighboursTest.cpp).
namespace LibraryNeighboursApp {

// Runs that app when the environment asks for it and answers its exit code; -1 otherwise.
int runIfAsked();

} // namespace LibraryNeighboursApp
