// Tolvane, the taxpayer register, is assembled from the object library tolvane_core; its exported
// entry lives in f_taxpayer_page.cpp.
