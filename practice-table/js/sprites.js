// The pixel art: one sheet of sprites and its atlas, drawn at integer positions only.

let sheet = null;
let atlas = null;
// Per font glyph: the ink pixels, so that text can be drawn in any colour exactly.
const glyphInk = new Map();

export async function loadSprites(base = 'art/') {
  const [image, map] = await Promise.all([
    new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = reject;
      img.src = base + 'sprites.png';
    }),
    fetch(base + 'atlas.json').then((r) => r.json()),
  ]);
  sheet = image;
  atlas = map;
  const scratch = document.createElement('canvas');
  scratch.width = image.width;
  scratch.height = image.height;
  const context = scratch.getContext('2d');
  context.drawImage(image, 0, 0);
  const pixels = context.getImageData(0, 0, image.width, image.height).data;
  for (const [name, place] of Object.entries(atlas)) {
    if (!name.startsWith('font:')) continue;
    const ink = [];
    for (let y = 0; y < place.h; y++) {
      for (let x = 0; x < place.w; x++) {
        if (pixels[((place.y + y) * image.width + place.x + x) * 4 + 3] > 0) ink.push([x, y]);
      }
    }
    glyphInk.set(name.slice(5), ink);
  }
}

export function size(name) {
  const place = atlas[name];
  return { w: place.w, h: place.h };
}

export function draw(ctx, name, x, y) {
  const place = atlas[name];
  if (!place) throw new Error(`no sprite ${name}`);
  ctx.drawImage(sheet, place.x, place.y, place.w, place.h, Math.round(x), Math.round(y), place.w, place.h);
}

// Pixel-font text: 5 x 7 glyphs, 6 columns apart, each pixel a scale x scale block.
export function textWidth(text, scale = 1) {
  return text.length === 0 ? 0 : (text.length * 6 - 1) * scale;
}

export function text(ctx, value, x, y, colour, scale = 1) {
  ctx.fillStyle = colour;
  let left = Math.round(x);
  for (const character of value.toUpperCase()) {
    const ink = glyphInk.get(character) || glyphInk.get('?');
    for (const [px, py] of ink) ctx.fillRect(left + px * scale, Math.round(y) + py * scale, scale, scale);
    left += 6 * scale;
  }
}

export function centredText(ctx, value, centreX, y, colour, scale = 1) {
  text(ctx, value, centreX - Math.floor(textWidth(value, scale) / 2), y, colour, scale);
}
