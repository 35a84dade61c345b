// Where everything lies. The game canvas is drawn at GAME on the page; inside it,
// coordinates are the game's click coordinates, and the game origin (the centre of the
// anchor artwork on the left rail) is at ORIGIN. The program's image coordinates are
// click coordinates minus (8, 6).

export const PAGE = { w: 760, h: 520 };
export const GAME = { x: 200, y: 90, w: 528, h: 396 };
export const ORIGIN = { x: 30, y: 72 };
export const ORIGIN_ON_PAGE = { x: GAME.x + ORIGIN.x, y: GAME.y + ORIGIN.y };

export const FELT = { x: 48, y: 6, w: 474, h: 384 };

// Card points (top-left of the rank glyph); cards lie 24 columns apart.
export const DEALER_ROW = 12;
export const PLAYER_ROW = 128;
export const FIRST_CARD_X = 208;
export const CARD_PITCH = 24;
export const CARD = { w: 46, h: 64, pointX: 4, pointY: 4, suitY: 26 };
// Split hands waiting their turn lie right of the player's strip, closer together.
export const WAITING_HAND_X = 408;
export const WAITING_PITCH = 14;

// Controls of the table, centred on their click points.
export const BUTTONS = {
  hit: { x: 208, y: 334, w: 61, h: 25, caption: 'HIT' },
  stand: { x: 306, y: 334, w: 85, h: 25, caption: 'STAND' },
  deal: { x: 306, y: 334, w: 85, h: 25, caption: 'DEAL' },
  double: { x: 112, y: 278, w: 45, h: 21, caption: 'DOUBLE' },
  split: { x: 426, y: 278, w: 45, h: 21, caption: 'SPLIT' },
};
export const CHIPS = [
  { value: 10, x: 223, y: 286 },
  { value: 25, x: 268, y: 293 },
  { value: 50, x: 288, y: 252 },
  { value: 100, x: 318, y: 293 },
  { value: 250, x: 362, y: 284 },
];
export const CHIP_RADIUS = 13;
export const AUTODEAL = { x: 85, y: 321, w: 51, h: 32 };
export const INSURANCE = { x: 333, y: 130, w: 71, h: 16 };
export const SHOE = { x: 56, y: 62 };

export const LETS_PLAY = { x: 226, y: 311, w: 131, h: 29 };
export const OK_BOX = { x: 186, y: 232, w: 224, h: 90 };
export const OK_BUTTON = { x: 262, y: 283, w: 73, h: 27 };
export const SIDE_BETS = [
  { name: 'pair', control: 'sidebet-pair', x: 157, y: 182, sprite: 'emblem:pair', title: 'PAIR SQUARE', pays: 'PAIR PAYS 10 TO 1' },
  { name: 'royal', control: 'sidebet-royal', x: 290, y: 182, sprite: 'emblem:royal', title: 'ROYAL MATCH', pays: 'SUITED 3, KQ 25' },
  { name: 'sevens', control: 'sidebet-sevens', x: 428, y: 182, sprite: 'emblem:sevens', title: 'SUPER SEVENS', pays: 'SEVEN PAYS 3 TO 1' },
];
export const NO_THANKS = { x: 255, y: 313, w: 66, h: 23 };
export const SIDEBET_BANNER = { x: 120, y: 30, w: 331, h: 28 };

// The score panel: a leader line from the label to the number, in two layouts.
export const SCORE_LAYOUTS = {
  upper: { lineY: 189, numberY: 185, button: { x: 248, y: 327, w: 101, h: 25 }, large: true },
  lower: { lineY: 208, numberY: 204, button: { x: 248, y: 317, w: 101, h: 25 }, large: false },
};
export const SCORE_LINE = { x: 130, w: 270 };
export const SCORE_NUMBER_X = 408;

// The site's end-of-game panel, relative to the game origin on the page.
export const END_PANEL = { x: -190, y: -160, w: 520, h: 340 };
export const END_BUTTON = { x: 8, y: -12, w: 139, h: 39 };
export const TOKEN_STRIP = { x: -184, y: -152, w: 84, h: 32 };
export const TOKEN_TEXT = { x: -172, y: -142 };
