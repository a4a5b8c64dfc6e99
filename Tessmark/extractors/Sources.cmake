# Sources of Tessmark/extractors, added to tessmark_core.
