#pragma once
// Paints styled-text views in snapshots (ViewPainter): each fragment in its
// colour, size and weight, links underlined. Main thread only; registering
// again does nothing (content views register on first use).

void registerStyledTextPainter();
