// Drosk, the tax receipt module, is assembled from the object library drosk_core; its exported
// entries live in f_evidence_print.cpp.
