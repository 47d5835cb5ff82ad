// Morvid is assembled from the object libraries of its parts (services, schema upgrade, exchange).
