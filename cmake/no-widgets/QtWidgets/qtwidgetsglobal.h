// Every Qt Widgets header includes this one first. The layers without windows (pivot, core, repository) find
// this file before Qt's, so that a widget included there, by whatever path, stops the build here.
#error "Qt Widgets in a layer without widgets: windows belong to pivotgrid, ui and the layers above them (docs/ARCHITECTURE.md)"
