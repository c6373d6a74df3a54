#pragma once

// Gives the Qt application the program's name, version and icon, from its resources. Call it
// once the QApplication exists.
void describeApplication();
