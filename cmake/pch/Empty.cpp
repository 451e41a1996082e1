// The target that compiles the shared precompiled headers once.
