// Falvin, the query module, is assembled from the object library falvin_core; its exported
// entries live in f_QueryEntries.cpp.
