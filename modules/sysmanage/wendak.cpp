// Wendak, the system management module, is assembled from the object library wendak_core; its
// exported entries live in f_WendakEntries.cpp.
