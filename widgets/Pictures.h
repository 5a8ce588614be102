#pragma once
// The program's own pictures, drawn in code so that they stay sharp at any window size.

class QPainter;
class QRectF;

// A red octagonal stop sign with "STOP" on it, filling the largest square in rect.
void DrawStopSign(QPainter& painter, const QRectF& rect);

// A blue arrow pointing left, filling rect.
void DrawArrowLeft(QPainter& painter, const QRectF& rect);

// The logo: a toothed wheel with a "V", upright, centred in rect.
void DrawLogo(QPainter& painter, const QRectF& rect);
