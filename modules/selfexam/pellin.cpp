// Pellin, the self-examination import, is assembled from the object library pellin_core; its
// exported entry lives in f_ImportSelfExam.cpp.
