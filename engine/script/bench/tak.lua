-- The Takeuchi function, recursion with three arguments: tak(x, y, z) = z when y >= x, otherwise
-- tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y)); prints the seconds of the work and the result.
local function tak(x, y, z)
  if y >= x then return z end
  return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
end
local x = tonumber(arg[1])
local t0 = os.clock()
local r = tak(x, 16, 8)
print(string.format("%.9f %d", os.clock() - t0, r))
