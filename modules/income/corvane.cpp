// Corvane, the plug-in library of the wage-type income module. Its parts (process, build, forms)
// are shared libraries of their own; the host finds the exported entries in them through this one.
