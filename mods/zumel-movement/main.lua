-- name: ZUMEL Movement
-- description: Q81 walking and jump launches adapted to QV Pello.
-- author: Vornax
--
-- Walking: the speed grows toward a target set by the stick and turns toward
-- the stick by at most 1/32 of a turn per step. Jumps: fixed launches by jump
-- stage with a stronger pull down. Only Pello, only with the player in
-- control, never in a multiplayer session or a cutscene.

local actions = vornax.actions

local function clamp(value, low, high)
  if value < low then return low end
  if value > high then return high end
  return value
end

local function active(p)
  return p.character == 0 and not (p.multiplayer or p.cutscene or p.mega or p.wings or p.no_control)
end

vornax.hook("walk", function(p)
  if not active(p) then return end
  local speed = p.horizontal_speed
  local target = 32 * clamp(p.stick, 0, 1)
  if p.sink_depth > 10 then target = target * 6.25 / p.sink_depth end
  if p.stick <= 0 then
    speed = math.max(0, speed - 1)
  elseif speed <= 0 then
    speed = speed + 1.1
  elseif speed <= target then
    speed = speed + 1.1 - speed / 43
  elseif p.floor_normal >= 0.95 then
    speed = speed - 1
  end
  p.horizontal_speed = math.min(speed, 48)
  if p.stick > 0 then
    local delta = (p.desired_yaw - p.previous_yaw + 32768) % 65536 - 32768
    p.previous_yaw = (p.previous_yaw + clamp(delta, -2048, 2048) + 32768) % 65536 - 32768
  end
  return true
end)

vornax.hook("state", function(p)
  if not active(p) then return end
  local action = p.action
  if action == actions.JUMP_INIT and p.airborne then
    if p.jump_stage == 2 then
      p.vertical_speed = 69
    else
      p.vertical_speed = (p.jump_stage == 1 and 52 or 42) + p.launch_speed / 4
    end
    if not p.jump_flag then p.horizontal_speed = p.launch_speed * 0.8 end
    p.gravity = -4
    p.terminal_velocity = -75
  elseif action == actions.LONG_JUMP_INIT and p.airborne then
    p.vertical_speed = 30
    p.horizontal_speed = math.min(p.launch_speed * 1.5, 48)
    p.gravity = -2
    p.terminal_velocity = -75
  elseif action == actions.FALL_INIT or action == actions.FALL_MAIN then
    p.gravity = -4
    p.terminal_velocity = -75
  end
end)
