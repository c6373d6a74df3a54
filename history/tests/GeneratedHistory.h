#pragma once

#include <string>

// A large history without a save per result, for the tests and benches that need thousands:
// copies of the result saved first (id 1) under the ids firstCopy..lastCopy, each labelled
// "copy <id>" with its median raised by <id> microseconds (so that a sort by it has work to do),
// all in one transaction. False when SQLite refused.
bool addCopiesOfFirstResult(const std::string& path, int firstCopy, int lastCopy);
