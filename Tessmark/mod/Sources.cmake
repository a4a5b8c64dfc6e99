# Sources of Tessmark/mod, added to tessmark_core.
