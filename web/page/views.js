// --- Views ------------------------------------------------------------------------------

// What a part of the page shows, drawn again where the state changed: each
// part registers its drawing here by name, and whoever changed the state
// asks for it, so that no module imports one that stands above it.
const drawings = new Map();

export function drawsAs(part, draw) {
  drawings.set(part, draw);
}

export function redraw(part) {
  drawings.get(part)?.();
}
