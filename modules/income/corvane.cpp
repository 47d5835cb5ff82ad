// Corvane is assembled from the object libraries of its parts (process, build, forms); its
// exported entries live in those parts.
