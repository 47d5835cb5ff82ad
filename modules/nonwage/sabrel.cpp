// Sabrel, the non-wage income module, is assembled from the object library sabrel_core; its
// exported entries live in f_income_unnormal.cpp.
