#!/usr/bin/env sestava
+++ ignored
--- ignored too
;hotovo
