// The game's initialised data: romdata.bin loaded, verified and copied into the
// console image.
#pragma once

// Loads romdata.bin under the asset root, checks it against the manifest and
// fills the console image with every part. A missing, truncated or foreign file
// ends the process inside the call; when it returns the image is complete.
void romdata_load();
