-- s = the numbers 0 .. n - 1 as text, one after the other; prints the length.
local n = tonumber(arg[1])
local t0 = os.clock()
local s = ""
for i = 0, n - 1 do s = s .. i end
print(string.format("%.9f %d", os.clock() - t0, #s))
