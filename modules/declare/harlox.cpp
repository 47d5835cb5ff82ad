// Harlox, the declaration and feedback module, is assembled from the object library harlox_core;
// its exported entry lives in f_DeclareAndFeedback.cpp.
