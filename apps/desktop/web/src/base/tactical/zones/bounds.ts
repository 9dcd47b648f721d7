/**
 * How many corners and sides a zone may have: the editor keeps to them, and
 * a board read from the server is held to them too.
 */
export const MIN_CORNERS = 3;
export const MAX_CORNERS = 64;
export const MIN_SIDES = 3;
export const MAX_SIDES = 12;
