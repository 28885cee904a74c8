// placeholder so the layer has a translation unit; replaced as modules land
