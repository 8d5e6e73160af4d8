# Screen forms: the fuzz target of the saved-form reader of `.lo`, built in
# the fuzz configuration (-DSESTAVA_FUZZ=ON, clang) with a short smoke run.
sestava_fuzz_target(saved_form_fuzz SOURCES src/console/statements/saved_form_fuzz.cpp
                    CORPUS tests/console/corpus/saved_form)
