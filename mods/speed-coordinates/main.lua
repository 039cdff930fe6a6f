-- name: Speed & Coordinates
-- description: Local horizontal/vertical speed and exact world coordinates.
-- author: Vornax
-- Speeds are game units per simulation tick (30 ticks per second).
-- 12 decimal places preserve every step of the game's 20.12 coordinates.

vornax.hook("hud", function(p)
  vornax.hud_text(string.format("Speed: %.4f   Vertical: %.4f", p.horizontal_speed, p.vertical_speed))
  vornax.hud_text(string.format("X: %.12f", p.x))
  vornax.hud_text(string.format("Y: %.12f", p.y))
  vornax.hud_text(string.format("Z: %.12f", p.z))
end)
