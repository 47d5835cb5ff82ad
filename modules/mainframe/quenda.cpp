// Quenda, the tax module's entry library, is assembled from the object library quenda_core; its
// exported entries live in f_QuendaEntries.cpp.
