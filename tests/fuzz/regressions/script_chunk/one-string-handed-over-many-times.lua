local s = 'x' for i = 1, 18 do s = s .. s end
for i = 1, 1e6 do pcall(game.echo, s, s, s, s, s, s) end
