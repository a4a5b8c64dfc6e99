# Sources of Tessmark/server, added to tessmark_core.
