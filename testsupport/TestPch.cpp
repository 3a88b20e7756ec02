// The translation unit that builds the precompiled GoogleTest header every test program reuses.
