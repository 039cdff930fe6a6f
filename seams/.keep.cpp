// Keeps the seam library non-empty once every seam has been replaced.
