// Nurrel, the tax payment module, is assembled from the object library nurrel_core; its
// exported entries live in f_TaxPayEntries.cpp.
